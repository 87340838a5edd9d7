# The reverb's impulse response (made by tools/make_impulse_response.py).
list(APPEND FEROLUNE_ASSET_FILES ${CMAKE_CURRENT_LIST_DIR}/ir/VocalRoom.wav)

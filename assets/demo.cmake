# The demo vocal the renderer uses when given no input (made by tools/make_demo_vocal.sh).
list(APPEND FEROLUNE_ASSET_FILES ${CMAKE_CURRENT_LIST_DIR}/demo/demo_vocal.flac)

# The editor's artwork (drawn by tools/artwork) and its typeface.
foreach(artwork
        background_en.svg background_pt.svg knob.svg
        bar_green.png bar_magenta.png bar_yellow.png bar_grey.png meter.png
        switch_up.png switch_down.png
        arrow_left.png arrow_left_pressed.png arrow_right.png arrow_right_pressed.png
        button.png button_pressed.png
        bar_green_2x.png bar_magenta_2x.png bar_yellow_2x.png bar_grey_2x.png meter_2x.png
        switch_up_2x.png switch_down_2x.png
        arrow_left_2x.png arrow_left_pressed_2x.png arrow_right_2x.png arrow_right_pressed_2x.png
        button_2x.png button_pressed_2x.png)
    list(APPEND FEROLUNE_ASSET_FILES ${CMAKE_CURRENT_LIST_DIR}/artwork/${artwork})
endforeach()
list(APPEND FEROLUNE_ASSET_FILES ${CMAKE_CURRENT_LIST_DIR}/fonts/DejaVuSans.ttf)

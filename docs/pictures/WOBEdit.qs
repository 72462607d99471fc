# WOBEdit for the README: two colours picked, a few strokes drawn.
click 437 120
drag 85 125 335 125
drag 85 125 85 335
click 432 200
drag 95 335 335 335
drag 335 135 335 325
click 442 250
drag 95 135 325 325
move 600 440
snap picture.png
key Esc

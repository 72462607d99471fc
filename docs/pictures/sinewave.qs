# sinewave for the README: the window dragged a little, the hand parked.
drag 200 30 260 70
move 600 420
snap picture.png
key Esc

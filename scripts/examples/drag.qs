# sinewave: a snapshot as it starts, its window dragged by the title bar
# 200 pixels right and 100 down, a second snapshot, the end by Esc.
#
#   cd qox-run && QOX_SCRIPT=../scripts/examples/drag.qs ../build/demos/sinewave
wait 10
move 600 400
snap drag-before.png
drag 100 30 300 130
move 600 400
snap drag-after.png
key Esc

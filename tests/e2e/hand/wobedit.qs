# One hand for WOBEdit (640 x 480, its window at 20, 20), played alike
# by every backend: the headless backend reads it as its script, the
# desktop test (tests/e2e/desktop/test_hand.sh) sends it as real X input
# and the page test (tests/web/browser.test.mjs) with Chromium's mouse and,
# again, with a finger. A finger has no hover: its move lines only say
# where the next down touches. Every run must save the same HAND.WOB.
#
# Each 'expect X,Y,C' comment is a cell of the icon saved at the end.
# expect 1,1,4 2,1,4 3,1,4 4,1,4 5,1,4 6,1,4 7,1,4 8,1,4 9,1,4 10,1,4
# expect 11,1,4 12,1,4 13,1,4 14,1,4 15,1,4 16,1,4 17,1,4 18,1,4 19,1,4 20,1,4
# expect 21,1,4 22,1,4 23,1,4 24,1,4 25,1,4 26,1,4 27,1,4 28,1,4 29,1,4 30,1,4
# expect 1,2,137 2,2,137 3,2,137 4,2,137 5,2,137 6,2,137 7,2,137 8,2,137 9,2,137 10,2,137
# expect 1,4,9 2,4,9 3,4,9 4,4,9 5,4,9 6,4,9 7,4,9 8,4,9 9,4,9 10,4,9
# expect 11,4,9 12,4,9 13,4,9 14,4,9 15,4,9 16,4,9 17,4,9 18,4,9 19,4,9 20,4,9
# expect 1,6,40 2,6,40 3,6,40 4,6,40 5,6,40 6,6,40 7,6,40 8,6,40 9,6,40 10,6,40
# expect 11,6,40 12,6,40 13,6,40 14,6,40 15,6,40 16,6,40 17,6,40 18,6,40 19,6,40 20,6,40
# expect 1,8,137 2,8,137 3,8,137 4,8,137 5,8,137 6,8,137 7,8,137 8,8,137 9,8,137 10,8,137
# expect 11,8,137 12,8,137 13,8,137 14,8,137 15,8,137 16,8,137 17,8,137 18,8,137 19,8,137 20,8,137
# expect 1,10,4 2,10,4 3,10,4 4,10,4 5,10,4 6,10,4 7,10,4 8,10,4 9,10,4 10,10,4
# expect 11,10,4 12,10,4 13,10,4 14,10,4 15,10,4 16,10,4 17,10,4 18,10,4 19,10,4 20,10,4
# expect 1,12,9 2,12,9 3,12,9 4,12,9 5,12,9 6,12,9 7,12,9 8,12,9 9,12,9 10,12,9
# expect 11,12,9 12,12,9 13,12,9 14,12,9 15,12,9 16,12,9 17,12,9 18,12,9 19,12,9 20,12,9
# expect 1,14,40 2,14,40 3,14,40 4,14,40 5,14,40 6,14,40 7,14,40 8,14,40 9,14,40 10,14,40
# expect 11,14,40 12,14,40 13,14,40 14,14,40 15,14,40 16,14,40 17,14,40 18,14,40 19,14,40 20,14,40
# expect 1,16,137 2,16,137 3,16,137 4,16,137 5,16,137 6,16,137 7,16,137 8,16,137 9,16,137 10,16,137
# expect 11,16,137 12,16,137 13,16,137 14,16,137 15,16,137 16,16,137 17,16,137 18,16,137 19,16,137 20,16,137
# expect 32,32,40
move 600 450
sleep 300
# Colour 4 and 30 quick clicks on row 1: press and release back to back.
move 422 92
down
up
sleep 60
move 40 85
down
up
sleep 60
move 50 85
down
up
sleep 60
move 60 85
down
up
sleep 60
move 70 85
down
up
sleep 60
move 80 85
down
up
sleep 60
move 90 85
down
up
sleep 60
move 100 85
down
up
sleep 60
move 110 85
down
up
sleep 60
move 120 85
down
up
sleep 60
move 130 85
down
up
sleep 60
move 140 85
down
up
sleep 60
move 150 85
down
up
sleep 60
move 160 85
down
up
sleep 60
move 170 85
down
up
sleep 60
move 180 85
down
up
sleep 60
move 190 85
down
up
sleep 60
move 200 85
down
up
sleep 60
move 210 85
down
up
sleep 60
move 220 85
down
up
sleep 60
move 230 85
down
up
sleep 60
move 240 85
down
up
sleep 60
move 250 85
down
up
sleep 60
move 260 85
down
up
sleep 60
move 270 85
down
up
sleep 60
move 280 85
down
up
sleep 60
move 290 85
down
up
sleep 60
move 300 85
down
up
sleep 60
move 310 85
down
up
sleep 60
move 320 85
down
up
sleep 60
move 330 85
down
up
sleep 60
# Colour 137, held by a long press, and 10 held clicks on row 2.
move 432 262
down
sleep 120
up
sleep 60
move 40 95
down
sleep 120
up
sleep 60
move 50 95
down
sleep 120
up
sleep 60
move 60 95
down
sleep 120
up
sleep 60
move 70 95
down
sleep 120
up
sleep 60
move 80 95
down
sleep 120
up
sleep 60
move 90 95
down
sleep 120
up
sleep 60
move 100 95
down
sleep 120
up
sleep 60
move 110 95
down
sleep 120
up
sleep 60
move 120 95
down
sleep 120
up
sleep 60
move 130 95
down
sleep 120
up
sleep 60
# Strokes with the button held, one sample a cell, 20 cells each, at
# 10, 17, 25, 33, 40, 66 and 70 ms a cell.
move 422 117
down
up
sleep 60
# 10 ms a cell, row 4, colour 9
move 40 115
down
sleep 10
move 50 115
sleep 10
move 60 115
sleep 10
move 70 115
sleep 10
move 80 115
sleep 10
move 90 115
sleep 10
move 100 115
sleep 10
move 110 115
sleep 10
move 120 115
sleep 10
move 130 115
sleep 10
move 140 115
sleep 10
move 150 115
sleep 10
move 160 115
sleep 10
move 170 115
sleep 10
move 180 115
sleep 10
move 190 115
sleep 10
move 200 115
sleep 10
move 210 115
sleep 10
move 220 115
sleep 10
move 230 115
sleep 10
up
sleep 60
move 422 272
down
up
sleep 60
# 17 ms a cell, row 6, colour 40
move 40 135
down
sleep 17
move 50 135
sleep 17
move 60 135
sleep 17
move 70 135
sleep 17
move 80 135
sleep 17
move 90 135
sleep 17
move 100 135
sleep 17
move 110 135
sleep 17
move 120 135
sleep 17
move 130 135
sleep 17
move 140 135
sleep 17
move 150 135
sleep 17
move 160 135
sleep 17
move 170 135
sleep 17
move 180 135
sleep 17
move 190 135
sleep 17
move 200 135
sleep 17
move 210 135
sleep 17
move 220 135
sleep 17
move 230 135
sleep 17
up
sleep 60
move 432 262
down
up
sleep 60
# 25 ms a cell, row 8, colour 137
move 40 155
down
sleep 25
move 50 155
sleep 25
move 60 155
sleep 25
move 70 155
sleep 25
move 80 155
sleep 25
move 90 155
sleep 25
move 100 155
sleep 25
move 110 155
sleep 25
move 120 155
sleep 25
move 130 155
sleep 25
move 140 155
sleep 25
move 150 155
sleep 25
move 160 155
sleep 25
move 170 155
sleep 25
move 180 155
sleep 25
move 190 155
sleep 25
move 200 155
sleep 25
move 210 155
sleep 25
move 220 155
sleep 25
move 230 155
sleep 25
up
sleep 60
move 422 92
down
up
sleep 60
# 33 ms a cell, row 10, colour 4
move 40 175
down
sleep 33
move 50 175
sleep 33
move 60 175
sleep 33
move 70 175
sleep 33
move 80 175
sleep 33
move 90 175
sleep 33
move 100 175
sleep 33
move 110 175
sleep 33
move 120 175
sleep 33
move 130 175
sleep 33
move 140 175
sleep 33
move 150 175
sleep 33
move 160 175
sleep 33
move 170 175
sleep 33
move 180 175
sleep 33
move 190 175
sleep 33
move 200 175
sleep 33
move 210 175
sleep 33
move 220 175
sleep 33
move 230 175
sleep 33
up
sleep 60
move 422 117
down
up
sleep 60
# 40 ms a cell, row 12, colour 9
move 40 195
down
sleep 40
move 50 195
sleep 40
move 60 195
sleep 40
move 70 195
sleep 40
move 80 195
sleep 40
move 90 195
sleep 40
move 100 195
sleep 40
move 110 195
sleep 40
move 120 195
sleep 40
move 130 195
sleep 40
move 140 195
sleep 40
move 150 195
sleep 40
move 160 195
sleep 40
move 170 195
sleep 40
move 180 195
sleep 40
move 190 195
sleep 40
move 200 195
sleep 40
move 210 195
sleep 40
move 220 195
sleep 40
move 230 195
sleep 40
up
sleep 60
move 422 272
down
up
sleep 60
# 66 ms a cell, row 14, colour 40
move 40 215
down
sleep 66
move 50 215
sleep 66
move 60 215
sleep 66
move 70 215
sleep 66
move 80 215
sleep 66
move 90 215
sleep 66
move 100 215
sleep 66
move 110 215
sleep 66
move 120 215
sleep 66
move 130 215
sleep 66
move 140 215
sleep 66
move 150 215
sleep 66
move 160 215
sleep 66
move 170 215
sleep 66
move 180 215
sleep 66
move 190 215
sleep 66
move 200 215
sleep 66
move 210 215
sleep 66
move 220 215
sleep 66
move 230 215
sleep 66
up
sleep 60
move 432 262
down
up
sleep 60
# 70 ms a cell, row 16, colour 137
move 40 235
down
sleep 70
move 50 235
sleep 70
move 60 235
sleep 70
move 70 235
sleep 70
move 80 235
sleep 70
move 90 235
sleep 70
move 100 235
sleep 70
move 110 235
sleep 70
move 120 235
sleep 70
move 130 235
sleep 70
move 140 235
sleep 70
move 150 235
sleep 70
move 160 235
sleep 70
move 170 235
sleep 70
move 180 235
sleep 70
move 190 235
sleep 70
move 200 235
sleep 70
move 210 235
sleep 70
move 220 235
sleep 70
move 230 235
sleep 70
up
sleep 60
# File, New: nothing changes.
move 40 57
down
up
sleep 60
sleep 100
move 50 72
down
up
sleep 60
sleep 200
# File, Save as FIRST.WOB: the name field, the name, Enter, Ok.
move 40 57
down
up
sleep 60
sleep 100
move 50 117
down
up
sleep 60
sleep 300
move 300 250
down
up
sleep 60
sleep 100
type FIRST.WOB
sleep 100
key Enter
sleep 100
move 250 282
down
up
sleep 60
sleep 300
# File, then a press on the border between rows 4 and 5 and on the
# border between rows 0 and 1: each closes the list, choosing nothing
# (the Save box would come again).
move 40 57
down
up
sleep 60
sleep 100
move 50 140
down
up
sleep 60
sleep 200
move 40 57
down
up
sleep 60
sleep 100
move 50 80
down
up
sleep 60
sleep 200
# A last quick click with colour 40 on cell (32, 32), then File, Save as
# HAND.WOB, and Esc.
move 422 272
down
up
sleep 60
move 350 395
down
up
sleep 60
move 40 57
down
up
sleep 60
sleep 100
move 50 117
down
up
sleep 60
sleep 300
move 300 250
down
up
sleep 60
sleep 100
type HAND.WOB
sleep 100
key Enter
sleep 100
move 250 282
down
up
sleep 60
sleep 300
move 600 450
key Esc

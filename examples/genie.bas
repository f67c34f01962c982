# Numbered BASIC for the Colour Genie: its extended keywords COLOUR and SOUND.
#   lintora -t 2 -n G -o genie.vz examples/genie.bas
# SOUND register,value sets a register of the sound chip: 7 the mixer, 8 the
# volume of channel A, 0 and 1 its pitch.
10 CLS
20 FOR C = 1 TO 8
30 COLOUR C : PRINT "COLOUR"; C
40 NEXT C
50 SOUND 7,62 : SOUND 8,15
60 FOR P = 40 TO 200 STEP 40
70 SOUND 0,P : SOUND 1,0
80 FOR D = 1 TO 100 : NEXT D
90 NEXT P
100 SOUND 8,0 : COLOUR 1
110 PRINT "DONE"
120 END

# Numbered BASIC for the Laser 100/200 and the Colour Genie alike.
#   Laser 100/200:  lintora -o hello.vz examples/hello.bas
#   Colour Genie:   lintora -t 2 -o hello.vz examples/hello.bas
10 CLS
20 PRINT "HELLO FROM LINTORA!"
30 PRINT "\::\''\..\: \ :\!!\::"
40 FOR I=1 TO 10 : PRINT I; : NEXT I
50 IF I > 10 THEN PRINT "DONE" : REM the loop above counts to ten
60 PRINT "one \
two"
70 END

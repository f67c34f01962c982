# a program that stops at its fourth line
10 PRINT "BEFORE"
20 PRINT "STILL"
30 FORI=1TO3:NEXT
40 PRINT "NEVER"

@top: PRINT "A\\::"
GOTO @top

# A number-guessing game for the Laser 100/200, in labels mode: no line
# numbers, @name: marks a line and @name refers to it.
#   lintora -l -n GUESS -o guess.vz examples/guess.bas
# COLOR and SOUND are the Laser's own words (a Colour Genie has other words
# at their codes: see genie.bas for that machine).
@start:
  CLS
  COLOR 2
  PRINT "GUESS MY NUMBER (1-100)"
  N = INT(RND(0)*100)+1 : T = 0
@ask:
  INPUT "YOUR GUESS";G
  T = T + 1
  IF G < N THEN PRINT "HIGHER" : GOTO @ask
  IF G > N THEN PRINT "LOWER" : GOTO @ask
  GOSUB @win
  INPUT "AGAIN (Y/N)";A$
  IF A$ = "Y" THEN GOTO @start
  END
@win:
  SOUND 20,3
  PRINT "RIGHT IN";T;"TRIES!"
  RETURN

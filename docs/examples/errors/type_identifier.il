// Expected: Type identifier expected
FUNCTION Twice :
END_FUNCTION

# The regular-expression engine (RE2).

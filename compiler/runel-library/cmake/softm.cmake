# The calculation functions' own libm.

// Compiled as compiler-core code by the build.no_exceptions test, which expects it to fail.
int runel_throw_check(int x) {
  if (x < 0) throw x;
  return x;
}

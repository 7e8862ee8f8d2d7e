// Anchor for the precompiled gtest header that the test executables reuse.
int main() { return 0; }

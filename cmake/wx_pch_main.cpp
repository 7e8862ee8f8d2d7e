// Anchor for the precompiled wx header that programs and test executables reuse.
int main() { return 0; }

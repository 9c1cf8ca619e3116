// The smallest PE image that an update program can be made of in the tests; it is never run.
int main() { return 0; }

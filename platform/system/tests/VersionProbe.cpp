// Does nothing: it exists to carry a version record for the reader's tests.
int main() { return 0; }

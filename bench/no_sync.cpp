// fsync and fdatasync made free, for the reference of the commit-rule rows: loaded into
// the program with LD_PRELOAD.
extern "C" int fsync(int) {
    return 0;
}
extern "C" int fdatasync(int) {
    return 0;
}

# The program's version: the one place it is written. The project and the
# fuzzing project take it from here; the code gets it through base/Version.h.
set(QUENDAL_VERSION 1.1)

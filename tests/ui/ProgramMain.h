#pragma once
// main() of a window suite: the program's own application object, so the
// suite runs with everything the program sets up before and after Qt starts
// (scaling, the font engine, look, texts), then the suite's test object.

#include "framework/Application.h"

#include <QTest>

#define QUENDAL_TEST_MAIN(TestObject)                                                              \
    int main(int argc, char** argv) {                                                              \
        framework::Application app(argc, argv);                                                    \
        TestObject test;                                                                           \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

// Program entry: the application, its three windows, the message loop.
#include "MainUnit.h"
#include "framework/Application.h"

int main(int argc, char** argv) {
    framework::Application app(argc, argv);
    QuendalWindows windows;
    windows.MainForm.show();
    return framework::Application::exec();
}

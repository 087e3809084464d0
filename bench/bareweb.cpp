// SPDX-License-Identifier: MIT
// The anchor of the start-page and idle-memory rows of latency_bench: a bare
// web view and nothing else, showing a page at the size and screen position
// of the viewer's start page.
//   bareweb FILE LEFT TOP WIDTH HEIGHT
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QFileInfo>
#include <QUrl>
#include <QWebEngineView>

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: bareweb FILE LEFT TOP WIDTH HEIGHT\n");
        return 2;
    }
    // What any program must do to start the web engine here: no sandbox for root, shared GL contexts.
    if (::geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QWebEngineView view;
    view.setWindowFlag(Qt::FramelessWindowHint);
    view.setGeometry(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    view.load(QUrl::fromLocalFile(QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath()));
    view.show();
    return app.exec();
}

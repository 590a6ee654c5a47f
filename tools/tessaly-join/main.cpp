#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "JoinCommand.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessaly-join"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int code = tessaly::RunJoinCommand(QCoreApplication::arguments(), out, err);
    out.flush();
    err.flush();
    return code;
}

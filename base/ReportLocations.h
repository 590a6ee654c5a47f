#pragma once

#include <QString>

namespace tessaly {

/// Where a failure happened, as the error report names it: the procedure that reported it, by
/// the name users and support know it under ("in Tessaly2021/08/31.Form1.PushButton2_Click ").
/// The texts are kept exactly as they stand whatever the code's own names become, because
/// reports that users send quote them.
namespace Location {
inline const QString FormLoad = QStringLiteral("in Tessaly2021/08/31.Form1.Form_Load ");
inline const QString PushButton1Click =
    QStringLiteral("in Tessaly2021/08/31.Form1.PushButton1_Click ");
inline const QString PushButton2Click =
    QStringLiteral("in Tessaly2021/08/31.Form1.PushButton2_Click ");
inline const QString PushButton3Click =
    QStringLiteral("in Tessaly2021/08/31.Form1.PushButton3_Click ");
inline const QString PushButton4Click =
    QStringLiteral("in Tessaly2021/08/31.Form1.PushButton4_Click ");
inline const QString PushButton5Click =
    QStringLiteral("in Tessaly2021/08/31.Form1.PushButton5_Click ");
inline const QString PushButton6Click =
    QStringLiteral("in Tessaly2021/08/31.Form1.PushButton6_Click ");
inline const QString PushButton7Click =
    QStringLiteral("in Tessaly2021/08/31.Form1.PushButton7_Click ");
inline const QString JoinOptionsClick =
    QStringLiteral("in Tessaly2021/08/31.Form1.JoinOptions_Click ");
inline const QString ListView1OLEDragDrop =
    QStringLiteral("in Tessaly2021/08/31.Form1.ListView1_OLEDragDrop ");
inline const QString GetSubDirectories2016 =
    QStringLiteral("in Quillet2021/08/31.AddFolder.GetSubDirectories2016 ");
inline const QString ListView1DblClick =
    QStringLiteral("in Tessaly2021/08/31.Form1.ListView1_DblClick ");
inline const QString ListView1KeyDown =
    QStringLiteral("in Tessaly2021/08/31.Form1.ListView1_KeyDown ");
inline const QString ListView1ItemClick =
    QStringLiteral("in Tessaly2021/08/31.Form1.ListView1_ItemClick ");
inline const QString ListView1MouseMove =
    QStringLiteral("in Tessaly2021/08/31.Form1.ListView1_MouseMove ");
inline const QString ListView1MouseUp =
    QStringLiteral("in Tessaly2021/08/31.Form1.ListView1_MouseUp ");
}  // namespace Location

}  // namespace tessaly

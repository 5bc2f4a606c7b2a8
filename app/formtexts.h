#pragma once

#include <QRect>
#include <QString>

// The window's texts and designed place, shared by its description and its handlers.
namespace FormTexts {

inline const QString designedCaption = QStringLiteral("Tempoly v1.22");
inline const QString runningSuffix = QStringLiteral(" 正在运行任务...");
inline const QString idleCaption = QStringLiteral("运行!");
inline const QString runningCaption = QStringLiteral("停止!");
inline const QString noTasksText = QStringLiteral("没有找到任何定制的任务");

// The About box's contact details.
inline const QString homePage = QStringLiteral("https://example.org/");
inline const QString mailAddress = QStringLiteral("dev@example.org");
inline const QString authorName = QStringLiteral("Tempoly 开发组");
inline const QString creditLine = QStringLiteral("作者：Tempoly 开发组");

// The window's designed outer size and place, at 96 dots per inch.
constexpr QRect designedFrame(207, 140, 519, 363);

} // namespace FormTexts

/*
 * Renders a change set as a fixed-pitch text report. Column widths are measured over all changes
 * first, so the rows of every section line up. The eight sections are then walked in order, and
 * each change not yet placed goes into the first section whose test it passes. Lines are joined
 * with CR LF, and the text ends with one.
 */
#include "update/ChangeReport.h"

#include <QStringList>
#include <array>
#include <functional>

namespace wendle::update {
namespace {

const QLatin1String kCrLf("\r\n");

// One report section: its heading and the test a change must pass to be listed in it.
struct Section {
    const char* title;
    std::function<bool(const PatchChange&)> holds;
};

bool statusBecame(const PatchChange& c, const char* status) {
    return c.kind == ChangeKind::Status && c.newValue == QLatin1String(status);
}

// Every change falls into exactly one section: the last takes what the others leave.
const std::array<Section, 8>& sections() {
    // The order is what keeps the tests apart: a status change to W/D passes both Withdrawn and
    // Other status changes but is placed only in the first. Recommended and Replacement changes
    // match only the last, catch-all section.
    static const std::array<Section, 8> all{{
        {"Withdrawn", [](const PatchChange& c) { return statusBecame(c, "W/D"); }},
        {"Superseded", [](const PatchChange& c) { return statusBecame(c, "S/C"); }},
        {"Made obsolete", [](const PatchChange& c) { return statusBecame(c, "OBSOLETE"); }},
        {"Other status changes", [](const PatchChange& c) { return c.kind == ChangeKind::Status; }},
        {"New recommended",
         [](const PatchChange& c) {
             return c.kind == ChangeKind::New && c.recommended == QLatin1String("R");
         }},
        {"Other new", [](const PatchChange& c) { return c.kind == ChangeKind::New; }},
        {"Removed", [](const PatchChange& c) { return c.kind == ChangeKind::Removed; }},
        {"Other changes", [](const PatchChange&) { return true; }},
    }};
    return all;
}

// Empty and null values both print as (none).
QString shown(const QString& value) { return value.isEmpty() ? QStringLiteral("(none)") : value; }

// Example: a Status change from C to W/D gives C -> W/D; New and Removed show only the side that
// exists.
QString oldToNew(const PatchChange& c) {
    switch (c.kind) {
        case ChangeKind::New:
            return QStringLiteral("(new) -> ") + shown(c.newValue);
        case ChangeKind::Removed:
            return shown(c.oldValue) + QStringLiteral(" -> (removed)");
        default:
            return shown(c.oldValue) + QStringLiteral(" -> ") + shown(c.newValue);
    }
}

QString dateText(const QString& date) {
    return date.isEmpty() ? QStringLiteral("no document date")
                          : QStringLiteral("full.out dated ") + date;
}

}  // namespace

QString changeReport(const ChangeSet& set, const QString& title) {
    // Columns as wide as their widest entry, so every section lines up with the others.
    qsizetype numberWidth = 5;
    qsizetype issueWidth = 1;
    qsizetype classWidth = 1;
    qsizetype changeWidth = 0;
    for (const PatchChange& c : set.changes) {
        numberWidth = std::max(numberWidth, c.patchNumber.size());
        issueWidth = std::max(issueWidth, c.issue.size());
        classWidth = std::max(classWidth, c.patchClass.size());
        changeWidth = std::max(changeWidth, oldToNew(c).size());
    }

    QStringList lines{
        title,
        QStringLiteral("Previous data: ") + dateText(set.previousDate),
        QStringLiteral("New data:      ") + dateText(set.newDate),
        set.countsText(),
    };
    // placed marks changes already listed, so the broader sections later in the order skip them.
    std::vector<bool> placed(set.changes.size(), false);
    for (const Section& section : sections()) {
        QStringList entries;
        for (size_t i = 0; i < set.changes.size(); ++i) {
            const PatchChange& c = set.changes[i];
            if (placed[i] || !section.holds(c)) {
                continue;
            }
            placed[i] = true;
            QString line = QStringLiteral("  ") + c.patchNumber.leftJustified(numberWidth) +
                           QStringLiteral("  ") + c.issue.leftJustified(issueWidth) +
                           QStringLiteral("  ") + c.patchClass.leftJustified(classWidth) +
                           QStringLiteral("  ") + oldToNew(c).leftJustified(changeWidth) +
                           QStringLiteral("  ") + c.descriptionLine;
            while (line.endsWith(QLatin1Char(' '))) {
                line.chop(1);  // no description: the padding would trail
            }
            entries << line;
        }
        lines << QString();
        // Each section appears even when empty, with its count, e.g. Removed (0) followed by none.
        lines << QStringLiteral("%1 (%2)").arg(QLatin1String(section.title)).arg(entries.size());
        if (entries.isEmpty()) {
            lines << QStringLiteral("  none");
        }
        lines << entries;
    }
    return lines.join(kCrLf) + kCrLf;
}

}  // namespace wendle::update

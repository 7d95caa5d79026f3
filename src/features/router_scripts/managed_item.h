#pragma once

#include <QString>
#include <optional>

namespace tavix::router_scripts {

// What an item kept on the router is. validityEngine stands for the VuvaZuv time counter and for
// every step of an installation; no profileValidity item is made in this system.
enum class ManagedItemKind { validityEngine, profileValidity, dataGuard, vuvazuvLogin, ttlRule };

// No item is in the state notNeeded in this system.
enum class ManagedState { notInstalled, installed, needsUpdate, disabled, notNeeded };

QString kindName(ManagedItemKind kind);
QString stateLabel(ManagedState state);

// One item the application keeps on the router to end cards, with its state there.
struct ManagedItem {
    ManagedItemKind kind = ManagedItemKind::validityEngine;
    QString title;
    QString description;
    ManagedState state = ManagedState::notInstalled;
    std::optional<int> installedVersion;
    std::optional<QString> profile; // of a vuvazuvLogin item
    bool needed = false;
    bool foreign = false;
    bool canToggle = false;
    bool canRun = false;
    bool canRemove = false;
    QString note;

    // The kind's name, with ":" and the profile for a profile's item ("vuvazuvLogin:1H").
    QString key() const;
    // "مثبت v<n>" for an installed item with a version, else the state's label.
    QString stateLabel() const;
    bool operator==(const ManagedItem &) const = default;
};

// One entry of the ready-made profile catalogue.
struct ReadyProfile {
    QString name;
    std::optional<qint64> validitySeconds;
    std::optional<double> dataGb;
    QString note;
    bool operator==(const ReadyProfile &) const = default;
};

enum class ReadyProfileAction { created, existed };
QString actionLabel(ReadyProfileAction action);

struct ReadyProfileResult {
    QString name;
    ReadyProfileAction action = ReadyProfileAction::created;
    QString note;
    bool operator==(const ReadyProfileResult &) const = default;
};

} // namespace tavix::router_scripts

#pragma once
// What Portledger's window keeps between starts, as values, and the one place that reads and
// writes them: the registry key on Windows, an INI file elsewhere. Passphrases and the
// community are never written; v3 passphrases go to the desktop keyring only.
#include "discovery/QuerySettings.h"
#include "snmp/SnmpCredentials.h"

#include <QList>
#include <QPoint>
#include <QSettings>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

class TResultTree;

// The window's settings file.
QSettings OpenMainSettings();

// The sweep's own settings, kept in the "Sweep" group once a sweep dialog was accepted.
struct TSweepSettings {
    QString Prefixes; // "10.20.0.0/16 10.30.0.0/16"
    int HopLimit = 3;
    int Parallel = 8;
    bool QueryAnyNeighbour = false; // not only switches and routers

    static TSweepSettings Read(QSettings& settings);
    void Write(QSettings& settings) const;
};

// The window's place, in the "Window" group: its position (the frame's top left), its size
// (as the window was before it was maximized), whether maximized, and the body's splitter.
struct TWindowPlace {
    std::optional<QPoint> Position;
    QSize Size; // invalid: none stored
    bool Maximized = false;
    QList<int> BodySplitter; // empty: none stored (Write leaves the stored one as it is)

    // Values that are missing or do not parse are left out.
    static TWindowPlace Read(QSettings& settings);
    void Write(QSettings& settings) const;
};

// What the SNMP dialog sets for every query. The community of Credentials comes from the
// window's box; passphrases live only in memory and, when RememberPassphrases, in the keyring.
struct TSnmpChoices {
    TSnmpCredentials Credentials;
    bool RememberPassphrases = false;
    // Forwarding tables per VLAN on enterprise-9 switches.
    bool PerVlan = true;
    // Requests in flight at once on a switch.
    int InFlight = TQuerySettings().InFlight;
    // Routers whose ARP tables name the IPs of learnt devices.
    QStringList ArpSources;
};

// The query strip and the SNMP settings, written at each close.
struct TMainSettings {
    QString HostAddress;
    bool ShowVLANInfo = false;
    TSnmpChoices Snmp;

    // Reads over the values held: a version, level or protocol that is missing or does not
    // parse keeps the one held.
    void Read(QSettings& settings);
    // The SNMP group stays away while its values are the defaults, so that a v1 user's settings
    // are what they always were.
    void Write(QSettings& settings) const;

    // The tree's column layout, which the tree itself stores and restores.
    static void ReadLayout(QSettings& settings, TResultTree& tree);
    static void WriteLayout(QSettings& settings, const TResultTree& tree);
};

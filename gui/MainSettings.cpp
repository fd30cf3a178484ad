#include "gui/MainSettings.h"

#include "gui/ResultTree.h"

namespace {

const char* const Organization = "Veltrana";
const char* const Application = "Portledger";
const char* const LayoutKey = "ctlData";
const char* const SnmpGroup = "SNMP";
const char* const SweepGroup = "Sweep";

QString Key(const char* name) {
    return QString::fromLatin1(name);
}

} // namespace

QSettings OpenMainSettings() {
    return QSettings(QString::fromLatin1(Organization), QString::fromLatin1(Application));
}

namespace {

const char* const WindowGroup = "Window";
// Smaller than this is no window anybody chose.
constexpr int MinWindowSide = 200;

std::optional<int> StoredInt(QSettings& settings, const char* key) {
    bool ok = false;
    const int value = settings.value(Key(key)).toString().trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

TWindowPlace TWindowPlace::Read(QSettings& settings) {
    TWindowPlace place;
    settings.beginGroup(Key(WindowGroup));
    const auto left = StoredInt(settings, "Left");
    const auto top = StoredInt(settings, "Top");
    if (left && top)
        place.Position = QPoint(*left, *top);
    const auto width = StoredInt(settings, "Width");
    const auto height = StoredInt(settings, "Height");
    if (width && height && *width >= MinWindowSide && *height >= MinWindowSide)
        place.Size = QSize(*width, *height);
    place.Maximized = StoredInt(settings, "Maximized").value_or(0) != 0;
    for (const QString& part :
         settings.value(Key("BodySplitter")).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int size = part.toInt(&ok);
        if (!ok || size < 0) {
            place.BodySplitter.clear();
            break;
        }
        place.BodySplitter.push_back(size);
    }
    settings.endGroup();
    return place;
}

void TWindowPlace::Write(QSettings& settings) const {
    settings.beginGroup(Key(WindowGroup));
    if (Position) {
        settings.setValue(Key("Left"), Position->x());
        settings.setValue(Key("Top"), Position->y());
    }
    if (Size.isValid()) {
        settings.setValue(Key("Width"), Size.width());
        settings.setValue(Key("Height"), Size.height());
    }
    settings.setValue(Key("Maximized"), Maximized ? 1 : 0);
    if (!BodySplitter.isEmpty()) {
        QStringList sizes;
        for (const int size : BodySplitter)
            sizes.push_back(QString::number(size));
        settings.setValue(Key("BodySplitter"), sizes.join(QLatin1Char(' ')));
    }
    settings.endGroup();
}

TSweepSettings TSweepSettings::Read(QSettings& settings) {
    TSweepSettings s;
    settings.beginGroup(Key(SweepGroup));
    s.Prefixes = settings.value(Key("AllowedPrefixes")).toString();
    s.HopLimit = settings.value(Key("HopLimit"), s.HopLimit).toInt();
    s.Parallel = settings.value(Key("Parallel"), s.Parallel).toInt();
    s.QueryAnyNeighbour = settings.value(Key("QueryAnyNeighbour"), false).toBool();
    settings.endGroup();
    return s;
}

void TSweepSettings::Write(QSettings& settings) const {
    settings.beginGroup(Key(SweepGroup));
    settings.setValue(Key("AllowedPrefixes"), Prefixes);
    settings.setValue(Key("HopLimit"), HopLimit);
    settings.setValue(Key("Parallel"), Parallel);
    settings.setValue(Key("QueryAnyNeighbour"), QueryAnyNeighbour);
    settings.endGroup();
}

void TMainSettings::Read(QSettings& settings) {
    if (settings.contains(Key("HostAddress")))
        HostAddress = settings.value(Key("HostAddress")).toString();
    if (settings.contains(Key("ShowVLANInfo")))
        ShowVLANInfo = settings.value(Key("ShowVLANInfo")).toLongLong() != 0;
    Snmp.ArpSources =
        settings.value(Key("ArpSources")).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);

    settings.beginGroup(Key(SnmpGroup));
    TSnmpCredentials& c = Snmp.Credentials;
    auto text = [&settings](const char* key) { return settings.value(Key(key)).toString().toStdString(); };
    ParseSnmpVersion(text("Version"), c.Version);
    c.User = text("User");
    ParseSecurityLevel(text("Level"), c.Level);
    ParseAuthProtocol(text("AuthProtocol"), c.AuthProtocol);
    ParsePrivProtocol(text("PrivProtocol"), c.PrivProtocol);
    c.Context = text("Context");
    Snmp.RememberPassphrases = settings.value(Key("RememberPassphrases")).toInt() != 0;
    Snmp.PerVlan = settings.value(Key("PerVlan"), 1).toInt() != 0;
    const int inFlight = settings.value(Key("InFlight"), Snmp.InFlight).toInt();
    if (QueryLimits::InFlight.Contains(inFlight))
        Snmp.InFlight = inFlight;
    settings.endGroup();
}

void TMainSettings::Write(QSettings& settings) const {
    settings.setValue(Key("HostAddress"), HostAddress);
    settings.setValue(Key("ShowVLANInfo"), ShowVLANInfo ? 1 : 0);

    const TSnmpCredentials& c = Snmp.Credentials;
    const TSnmpCredentials d;
    settings.remove(Key(SnmpGroup));
    if (c.Version != d.Version || !c.User.empty() || c.Level != d.Level || !c.Context.empty() ||
        Snmp.RememberPassphrases || !Snmp.PerVlan || Snmp.InFlight != TSnmpChoices().InFlight) {
        settings.beginGroup(Key(SnmpGroup));
        settings.setValue(Key("Version"), QString::fromStdString(SnmpVersionName(c.Version)));
        settings.setValue(Key("User"), QString::fromStdString(c.User));
        settings.setValue(Key("Level"), QString::fromStdString(SecurityLevelName(c.Level)));
        if (c.AuthProtocol != TSnmpAuthProtocol::None)
            settings.setValue(Key("AuthProtocol"), QString::fromStdString(AuthProtocolName(c.AuthProtocol)));
        if (c.PrivProtocol != TSnmpPrivProtocol::None)
            settings.setValue(Key("PrivProtocol"), QString::fromStdString(PrivProtocolName(c.PrivProtocol)));
        settings.setValue(Key("Context"), QString::fromStdString(c.Context));
        settings.setValue(Key("RememberPassphrases"), Snmp.RememberPassphrases ? 1 : 0);
        settings.setValue(Key("PerVlan"), Snmp.PerVlan ? 1 : 0);
        // Only a changed number: the file of a user who never touched it stays as it was.
        if (Snmp.InFlight != TSnmpChoices().InFlight)
            settings.setValue(Key("InFlight"), Snmp.InFlight);
        settings.endGroup();
    }

    if (Snmp.ArpSources.isEmpty())
        settings.remove(Key("ArpSources"));
    else
        settings.setValue(Key("ArpSources"), Snmp.ArpSources.join(QLatin1Char(' ')));
}

void TMainSettings::ReadLayout(QSettings& settings, TResultTree& tree) {
    tree.RestoreLayout(settings, Key(LayoutKey));
}

void TMainSettings::WriteLayout(QSettings& settings, const TResultTree& tree) {
    // The layout replaces whatever an earlier close stored.
    settings.remove(Key(LayoutKey));
    tree.StoreLayout(settings, Key(LayoutKey));
}

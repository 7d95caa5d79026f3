#include "infrastructure/mikrotik/scripts/vuvazuv_scripts.h"

#include "infrastructure/mikrotik/comment_markers.h"
#include "infrastructure/mikrotik/scripts/router_os_snippets.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tavix::mikrotik {

namespace {

using S = RouterOsSnippets;

// The hotspot users a counter looks at: started VuvaZuv cards (their e-mail is a stamp in the
// marker domain, no longer the virgin marker address) that are enabled and not dynamic.
QString startedCardsFilter(const QString &domainMatch) {
    return u"/ip hotspot user find where email~"_s + domainMatch + u" email!="_s +
           S::quote(VuvazuvMarkers::markerEmail) + u" !dynamic !disabled"_s;
}

// Ends the card `$i` named `$nom`: cookies and sessions first, then disabled with the comment.
QString endCard(const QString &comment) {
    return uR"rsc(:do { /ip hotspot cookie remove [find user=$nom] } on-error={}
:do { /ip hotspot active remove [find user=$nom] } on-error={}
/ip hotspot user set $i disabled=yes)rsc"_s +
           (comment.isEmpty() ? QString() : u" comment="_s + comment);
}

QString buildTimeCounter() {
    const QString domain = VuvazuvMarkers::fixedMarkerDomain.mid(1);
    const QString ended = u"($when . \"  fisnihed time\")"_s;
    return u"# VuvaZuv time counter - Tavix Pro r3\n"_s
           u"# Every minute: the comment minutes of each started card go down by one; at 0, or when its\n"_s
           u"# limit-uptime is used up, the card is disconnected and disabled (\"fisnihed time\").\n"_s
           u":foreach i in=["_s +
           startedCardsFilter(u"\"@\" email~"_s + S::quote(domain)) + u"] do={\n"_s +
           u"  :do {\n"_s
           u"    :local nom [/ip hotspot user get $i name]\n"_s
           u"    :local content [/ip hotspot user get $i comment]\n"_s
           u"    :local when ([/system clock get date] . [:totime [/system clock get time]])\n"_s
           u"    :if ($content~\"fisnihed\") do={\n"_s +
           S::indent(endCard({}), 6) + u"\n    }\n"_s +
           u"    :local full false\n"_s
           u"    :do {\n"_s
           u"      :local lu [/ip hotspot user get $i limit-uptime]\n"_s
           u"      :if ([:typeof $lu] = \"time\") do={\n"_s
           u"        :if ($lu > 0s) do={\n"_s
           u"          :if ([/ip hotspot user get $i uptime] >= $lu) do={ :set full true }\n"_s
           u"        }\n"_s
           u"      }\n"_s
           u"    } on-error={}\n"_s
           u"    :if ($full && !($content~\"fisnihed\")) do={\n"_s +
           S::indent(endCard(ended), 6) + u"\n      :set content \"\"\n    }\n"_s +
           u"    :local sp [:find $content \" \"]\n"_s
           u"    :if ([:typeof $sp] = \"num\") do={ :set content [:pick $content 0 $sp] }\n"_s
           u"    :if (([:len $content] > 0) && ($content~\"^[0-9]+\\$\")) do={\n"_s
           u"      :local left [:tonum $content]\n"_s
           u"      :if ($left > 0) do={\n"_s
           u"        :set left ($left - 1)\n"_s
           u"        /ip hotspot user set $i comment=$left\n"_s
           u"      }\n"_s
           u"      :if ($left <= 0) do={\n"_s +
           S::indent(endCard(ended), 8) + u"\n      }\n"_s +
           u"    }\n"_s
           u"  } on-error={}\n"_s
           u"}"_s;
}

QString buildDataCounter() {
    return u"# VuvaZuv data counter - Tavix Pro r3\n"_s
           u"# Every minute: a started card whose downloads and uploads reach its limit-bytes-total\n"_s
           u"# (less 5 MB) is disconnected and disabled (\"fisnihed giga\").\n"_s
           u":foreach i in=["_s +
           startedCardsFilter(S::quote(VuvazuvMarkers::fixedMarkerDomain)) + u"] do={\n"_s +
           u"  :do {\n"_s
           u"    :local nom [/ip hotspot user get $i name]\n"_s
           u"    :local lim ([/ip hotspot user get $i limit-bytes-total] / 1048576)\n"_s
           u"    :local dl ([/ip hotspot user get $i bytes-out] / 1048576)\n"_s
           u"    :local ul ([/ip hotspot user get $i bytes-in] / 1048576)\n"_s
           u"    :if (($lim > 0) && ((($dl + $ul) + 5) >= $lim)) do={\n"_s
           u"      :local when ([/system clock get date] . [:totime [/system clock get time]])\n"_s +
           S::indent(endCard(u"($when . \"  fisnihed giga\")"_s), 6) + u"\n    }\n"_s +
           u"  } on-error={}\n"_s
           u"}"_s;
}

} // namespace

const QString &VuvazuvScripts::legacyOnLogin() {
    static const QString text = RouterOsSnippets::vuvazuvOnLogin();
    return text;
}

const QString &VuvazuvScripts::onLogin() {
    static const QString text = legacyOnLogin() + u'\n' + onLoginEnd;
    return text;
}

const QString &VuvazuvScripts::timeCounter() {
    static const QString text = buildTimeCounter();
    return text;
}

const QString &VuvazuvScripts::dataCounter() {
    static const QString text = buildDataCounter();
    return text;
}

QString VuvazuvScripts::stamp(const QDateTime &time, const QString &user, const QString &minutes) {
    const int month = time.date().month();
    const QString mon = RouterOsSnippets::months.mid((month - 1) * 3, 3);
    const QString date =
        u"%1-%2-%3"_s.arg(mon).arg(time.date().day(), 2, 10, QChar(u'0')).arg(time.date().year());
    const QString clock = u"%1-%2-%3"_s.arg(time.time().hour(), 2, 10, QChar(u'0'))
                              .arg(time.time().minute(), 2, 10, QChar(u'0'))
                              .arg(time.time().second(), 2, 10, QChar(u'0'));
    return date + u"----"_s + clock + u"---"_s + user + u"---"_s + minutes +
           VuvazuvMarkers::fixedMarkerDomain;
}

QString VuvazuvScripts::normalizeLineEnds(QString text) {
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    return text;
}

QString VuvazuvScripts::ownerPart(const QString &onLoginText) {
    static const QRegularExpression block(u"# tavix-vuvazuv-login v[\\s\\S]*?"_s +
                                          QRegularExpression::escape(onLoginEnd));
    QString text = normalizeLineEnds(onLoginText);
    text.remove(block);
    text.remove(legacyOnLogin());
    return text.trimmed();
}

bool VuvazuvScripts::isTimeCounter(const QString &code) {
    static const QRegularExpression decrement(u"-\\s*1\\s*[);]"_s);
    if (code.contains(u"fisnihed time"_s)) {
        return true;
    }
    const QString lower = code.toLower();
    return lower.contains(u"vuvazuv"_s) && lower.contains(u"comment"_s) &&
           decrement.match(lower).hasMatch() && !lower.contains(u"limit-bytes-total"_s);
}

bool VuvazuvScripts::isCurrent(const QString &code) {
    return code.contains(revisionMark);
}

} // namespace tavix::mikrotik

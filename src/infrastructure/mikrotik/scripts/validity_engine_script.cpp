// The router-side text of the validity engine and of its watchdog.

#include "infrastructure/mikrotik/comment_markers.h"
#include "infrastructure/mikrotik/scripts/router_os_snippets.h"
#include "infrastructure/mikrotik/validity_engine.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace tavix::mikrotik {

namespace {

using S = RouterOsSnippets;

const QString readableStamp = u"\"^[a-z]+-[0-9]+-[0-9]+----[0-9]+-[0-9]+-[0-9]+---\""_s;

// Opens the loop over enabled cards with a readable stamp and no "ZQE=" in their comment, with
// their comment in `$c` and e-mail in `$em`; the caller closes its three blocks.
QString stampedCardsWithoutExpiry(const QString &filter) {
    return u":foreach i in=[/ip hotspot user find where "_s + filter + u" email~"_s + readableStamp +
           u"] do={\n"_s + uR"rsc(  :do {
    :local c [/ip hotspot user get $i comment]
    :if ([:typeof [:find $c "ZQE="]] != "num") do={
      :local em [/ip hotspot user get $i email])rsc"_s;
}

// Ends the card `$i`: disabled, its sessions and MAC cookies removed, logged. With `withNote`,
// the comment `$c` gets " expired <date>" when the table script asked for it (`$note`).
QString expireCard(const QString &logText, bool withNote) {
    QStringList lines{u":local un [/ip hotspot user get $i name]"_s,
                      u"/ip hotspot user set $i disabled=yes"_s};
    if (withNote) {
        lines
            << u":if ($note = \"yes\") do={ /ip hotspot user set $i comment=($c . \" expired \" . [/system clock get date]) }"_s;
    }
    lines << u":do { /ip hotspot active remove [find where user=$un] } on-error={}"_s
          << u":do { /ip hotspot cookie remove [find where user=$un] } on-error={}"_s
          << u":log info (\""_s + logText + u"\" . $un)"_s;
    return lines.join(u'\n');
}

// Appends " ZQE=<now + validity>" to the comment of `$i` when it still ends in "ZQV=<n>".
QString startClock() {
    return uR"rsc(:local c [/ip hotspot user get $i comment]
:local v [:tonum [:pick $c ([:find $c "ZQV="] + 4) [:len $c]]]
:if ($v > 0) do={ /ip hotspot user set $i comment=($c . " ZQE=" . ($now + $v)) })rsc"_s;
}

// A stamp written while the router clock was wrong (`$st` before 2017) gets the current time.
QString restamp() {
    return uR"rsc(:if (($st < 1500000000) && ($ds != "")) do={
  /ip hotspot user set $i email=($ds . "----" . $ts . [:pick $em ($sp + 12) [:len $em]])
  :log warning ("tavix-validity: first login restamped (router clock was wrong) " . [/ip hotspot user get $i name])
})rsc"_s;
}

QString stampMinutes() {
    return uR"rsc(# validity minutes: first word of the comment, else the number stored in the stamp
:local mins 0
:local tok $c
:local bl [:find $c " "]
:if ([:typeof $bl] = "num") do={ :set tok [:pick $c 0 $bl] }
:if ($tok~"^[0-9]+\$") do={
  :if (($tok~"^[1-9]") && ([:len $tok] < 8)) do={ :set mins [:tonum $tok] }
} else={
  :local at [:find $em "@"]
  :local last -1
  :local k [:find $em "---" ($sp + 11)]
  :local g 0
  :while (([:typeof $k] = "num") && ($g < 20)) do={
    :if ($k < $at) do={ :set last $k }
    :set g ($g + 1)
    :local nk [:find $em "---" $k]
    :if (([:typeof $nk] = "num") && ($nk <= $k)) do={ :set nk [:find $em "---" ($k + 1)] }
    :set k $nk
  }
  :if (($last > $sp) && ([:typeof $at] = "num")) do={
    :local sm [:pick $em ($last + 3) $at]
    :if (($sm~"^[1-9][0-9]*\$") && ([:len $sm] < 8)) do={ :set mins [:tonum $sm] }
  }
})rsc"_s;
}

QString buildEngine() {
    const QString marker = S::quote(VuvazuvMarkers::markerEmail);
    const QString markerDomain = S::quote(VuvazuvMarkers::fixedMarkerDomain);
    QString s;
    s += uR"rsc(# tavix-validity v8
# Tavix Pro - continuous card validity. Installed/updated by the app: do not edit (changes are overwritten).
# Hotspot users of continuous cards carry "ZQV=<seconds>" at the end of their comment.
# At the first login this script appends "ZQE=<unix expiry>"; after the expiry the user is disabled
# and its active sessions and MAC cookies are removed.
# Runs every minute from the scheduler "tavix-validity".
# v3: VuvaZuv users expire at stamp time + the validity of their profile (script "tavix-profile-validity").
# v4: or, with source "comment", at stamp time + the minutes in the comment, or the number stored in the stamp
#     when the comment is not a number (0, empty or non-numeric values are ignored, the comment is never replaced).
# v5: any marker domain taken from the app's virgin e-mail; old cards with the VuvaZuv marker domain still work.
# v6: the script stamps the first login of virgin VuvaZuv cards itself; without the table script the
#     validity is the minutes in the comment.
# v7: a stamp written while the router clock was wrong (year 1970) is rewritten with the current time,
#     and the watchdog scheduler stays alive.
# v8: stamps that VuvaZuv's own on-login script wrote on RouterOS 7.10+ (date cut at fixed positions,
#     unreadable) are rewritten with the current time.
# Works on RouterOS v6.43+ and v7. Requires a correct router clock (/system ntp client).

# --- 0. keep the watchdog scheduler alive (it restores this script's scheduler if removed/disabled) ---
:do {
  :if (([:len [/system script find where name="tavix-watchdog"]] > 0) && ([:len [/system scheduler find where name="tavix-watchdog"]] = 0)) do={
    /system scheduler add name="tavix-watchdog" interval=5m start-time=startup policy=read,write,policy,test on-event="/system script run tavix-watchdog" comment="Tavix Pro - keeps the validity scheduler alive"
  }
} on-error={}

)rsc"_s;
    s += S::unixNow();
    s += uR"rsc(
# --- 2. start the clock at first login (active sessions, then users that logged in and out
#        between two runs: their uptime counter is above zero); "ZQV=<n>" at the end = no ZQE yet ---
# --- 3. expire: ZQE <= now -> disable user, remove its active sessions and MAC cookies ---
# --- 4. VuvaZuv stamps: stamp time + (comment minutes | profile validity) <= now -> same as 3 (comment kept) ---
:if ($now < 1500000000) do={
  :log warning "tavix-validity: cannot read unix time (check /system clock and NTP)"
} else={
  :foreach a in=[/ip hotspot active find] do={
    :do {
      :local un [/ip hotspot active get $a user]
      :foreach i in=[/ip hotspot user find where name=$un comment~"ZQV=[0-9]+\$"] do={
)rsc"_s;
    s += S::indent(startClock(), 8);
    s += uR"rsc(
      }
    } on-error={}
  }
  :do {
    :foreach i in=[/ip hotspot user find where comment~"ZQV=[0-9]+\$" uptime>0s] do={
      :do {
)rsc"_s;
    s += S::indent(startClock(), 8);
    s += uR"rsc(
      } on-error={}
    }
  } on-error={}
  :foreach i in=[/ip hotspot user find where comment~"ZQE=" disabled=no] do={
    :do {
      :local c [/ip hotspot user get $i comment]
      :local r [:pick $c ([:find $c "ZQE="] + 4) [:len $c]]
      :local b [:find $r " "]
      :if ([:typeof $b] = "num") do={ :set r [:pick $r 0 $b] }
      :local e [:tonum $r]
      :if (($e > 0) && ($e <= $now)) do={
)rsc"_s;
    s += S::indent(expireCard(u"tavix-validity: expired "_s, false), 8);
    s += uR"rsc(
      }
    } on-error={}
  }
  :global tavixPvName
  :global tavixPvOut
  :global tavixPvNote
  :global tavixPvSrc
  :global tavixVirgin
  :local hasPv 0
  :do { :set hasPv [:len [/system script find where name="tavix-profile-validity"]] } on-error={}
  # validity source: "comment" = minutes in the comment or the stamp (the VuvaZuv convention, the
  # default without the table script); "profile" = the table in "tavix-profile-validity"
  :local note "no"
  :local src "comment"
)rsc"_s;
    s += u"  :local vg "_s + marker + u"\n  :local vg2 $vg\n"_s;
    s += uR"rsc(  :if ($hasPv > 0) do={
    :set tavixPvName ""
    :set tavixPvOut 0
    :set tavixPvNote "no"
    :set tavixPvSrc "profile"
    :set tavixVirgin ""
    :do { /system script run tavix-profile-validity } on-error={}
    :set note $tavixPvNote
    :set src $tavixPvSrc
    :if (([:typeof $tavixVirgin] = "str") && ([:len $tavixVirgin] > 3)) do={ :set vg2 $tavixVirgin }
  }
  # --- 3b. first-login stamp for virgin VuvaZuv cards (e-mail = the virgin address), in the same
  #         format as the VuvaZuv on-login script: active sessions first, then users that logged
  #         in and out between two runs ---
  :local ds ""
  :local ts ""
  :do {
    :local sd [:tostr [/system clock get date]]
    :local stt [:tostr [/system clock get time]]
)rsc"_s;
    s += S::indent(S::stampClock(u"sd"_s, u"stt"_s, u"d1"_s, u"t1"_s), 4);
    s += uR"rsc(
    :set ts $t1
    :set ds $d1
  } on-error={ :set ds "" }
  :if ($ds != "") do={
    :do {
      :local ids [:toarray ""]
      :foreach a in=[/ip hotspot active find] do={
        :do {
          :local au [/ip hotspot active get $a user]
          :foreach i in=[/ip hotspot user find where name=$au] do={ :set ids ($ids, $i) }
        } on-error={}
      }
      :do { :foreach i in=[/ip hotspot user find where email=$vg uptime>0s] do={ :set ids ($ids, $i) } } on-error={}
      :if ($vg2 != $vg) do={
        :do { :foreach i in=[/ip hotspot user find where email=$vg2 uptime>0s] do={ :set ids ($ids, $i) } } on-error={}
      }
      :foreach i in=$ids do={
        :do {
          :local em [/ip hotspot user get $i email]
          :if (($em = $vg) || ($em = $vg2)) do={
            :local un [/ip hotspot user get $i name]
            :local cm [/ip hotspot user get $i comment]
)rsc"_s;
    s += u"            :local dm "_s + markerDomain + u"\n"_s;
    s += uR"rsc(            :if ($em != $vg) do={ :set dm [:pick $em [:find $em "@"] [:len $em]] }
            /ip hotspot user set $i email=($ds . "----" . $ts . "---" . $un . "---" . $cm . $dm)
          }
        } on-error={}
      }
    } on-error={}
  }
  # --- 3c. broken stamps of VuvaZuv's own on-login script on RouterOS 7.10+: the date "2026-10-04"
  #         cut at fixed positions gives "202--1--04----HH-MM-SS---user---comment@domain"; they are
  #         rewritten with the current date and time, the rest kept ---
  :if ($ds != "") do={
    :do {
      :foreach i in=[/ip hotspot user find where email~"^[0-9]+-[0-9-]*----[0-9]+-[0-9]+-[0-9]+---"] do={
        :do {
          :local em [/ip hotspot user get $i email]
          :local sp [:find $em "----"]
          :if ([:typeof $sp] = "num") do={
            /ip hotspot user set $i email=($ds . "----" . $ts . [:pick $em ($sp + 12) [:len $em]])
            :log warning ("tavix-validity: unreadable first-login stamp rewritten " . [/ip hotspot user get $i name])
          }
        } on-error={}
      }
    } on-error={}
  }
  :if ($src = "comment") do={
)rsc"_s;
    s += S::indent(stampedCardsWithoutExpiry(u"disabled=no"_s), 4) + u'\n';
    s += S::indent(S::stampToEpoch(), 10) + u'\n';
    s += S::indent(stampMinutes(), 10) + u'\n';
    s += S::indent(restamp(), 10) + u'\n';
    s += uR"rsc(          :if ($mins > 0) do={
            :if (($st > 1500000000) && (($st + ($mins * 60)) <= $now)) do={
)rsc"_s;
    s += S::indent(expireCard(u"tavix-validity: vuvazuv expired "_s, true), 14);
    s += uR"rsc(
            }
          }
        }
      } on-error={}
    }
  }
  :if ($src != "comment") do={
    :foreach p in=[/ip hotspot user profile find] do={
      :do {
        :local pn [/ip hotspot user profile get $p name]
        :set tavixPvName $pn
        :set tavixPvOut 0
        /system script run tavix-profile-validity
        :local pv [:tonum $tavixPvOut]
        :if ($pv > 0) do={
)rsc"_s;
    s += S::indent(stampedCardsWithoutExpiry(u"profile=$pn disabled=no"_s), 10) + u'\n';
    s += S::indent(S::stampToEpoch(), 16) + u'\n';
    s += S::indent(restamp(), 16) + u'\n';
    s += uR"rsc(                :if (($st > 1500000000) && (($st + $pv) <= $now)) do={
)rsc"_s;
    s += S::indent(expireCard(u"tavix-validity: vuvazuv expired "_s, true), 18);
    s += uR"rsc(
                }
              }
            } on-error={}
          }
        }
      } on-error={}
    }
  }
}
)rsc"_s;
    return s;
}

} // namespace

const QString &ValidityEngine::scriptSource() {
    static const QString source = buildEngine();
    return source;
}

const QString &ValidityEngine::watchdogSource() {
    static const QString source = uR"rsc(# tavix-watchdog v1
# Tavix Pro: restores the "tavix-validity" scheduler when it was removed or disabled. Generated by the app.
:do {
  :if ([:len [/system scheduler find where name="tavix-validity"]] = 0) do={
    /system scheduler add name="tavix-validity" interval=1m start-time=startup policy=read,write,policy,test on-event="/system script run tavix-validity" comment="Tavix Pro - continuous card validity"
    :log warning "tavix-watchdog: validity scheduler was missing - restored"
  } else={
    :if ([:len [/system scheduler find where name="tavix-validity" disabled=yes]] > 0) do={
      /system scheduler set [find where name="tavix-validity"] disabled=no
      :log warning "tavix-watchdog: validity scheduler was disabled - enabled"
    }
  }
} on-error={ :log warning "tavix-watchdog: cannot restore the validity scheduler" }
)rsc"_s;
    return source;
}

} // namespace tavix::mikrotik

# tavix-validity v8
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

# --- 1. current unix time (UTC seconds) ---
# gmt-offset: seconds (v6: unsigned 32-bit) or text "+03:00"
:local off 0
:do {
  :local g [/system clock get gmt-offset]
  :if ([:typeof $g] = "num") do={
    :set off $g
  } else={
    :local gs [:tostr $g]
    :local sg 1
    :if ([:pick $gs 0 1] = "-") do={ :set sg -1 }
    :if (([:pick $gs 0 1] = "-") || ([:pick $gs 0 1] = "+")) do={ :set gs [:pick $gs 1 [:len $gs]] }
    :local cp [:find $gs ":"]
    :if ([:typeof $cp] = "num") do={
      :local hs [:pick $gs 0 $cp]
      :if ([:len $hs] = 1) do={ :set hs ("0" . $hs) }
      :local oh ([:tonum ("1" . $hs)] - 100)
      :local om ([:tonum ("1" . [:pick $gs ($cp + 1) ($cp + 3)])] - 100)
      :set off ($sg * ((($oh * 60) + $om) * 60))
    } else={
      :set off ($sg * [:tonum $gs])
    }
  }
  :if ($off > 2147483647) do={ :set off ($off - 4294967296) }
} on-error={ :set off 0 }
# a) router clock: date ("sep/16/2026" before v7.10, "2026-09-16" since) + time - gmt-offset
:local clk 0
:do {
  :local t1 [:tostr [/system clock get time]]
  :local d [:tostr [/system clock get date]]
  :local t [:tostr [/system clock get time]]
  :if ([:pick $t 0 2] != [:pick $t1 0 2]) do={ :set d [:tostr [/system clock get date]] }
  :local y 0
  :local mo 0
  :local dd 0
  :if ([:pick $d 4 5] = "-") do={
    :set y [:tonum [:pick $d 0 4]]
    :set mo ([:tonum ("1" . [:pick $d 5 7])] - 100)
    :set dd ([:tonum ("1" . [:pick $d 8 10])] - 100)
  } else={
    :set mo (([:find "janfebmaraprmayjunjulaugsepoctnovdec" [:pick $d 0 3] -1] / 3) + 1)
    :set dd ([:tonum ("1" . [:pick $d 4 6])] - 100)
    :set y [:tonum [:pick $d 7 11]]
  }
  :local hh ([:tonum ("1" . [:pick $t 0 2])] - 100)
  :local mi ([:tonum ("1" . [:pick $t 3 5])] - 100)
  :local ss ([:tonum ("1" . [:pick $t 6 8])] - 100)
  # days since 1970-01-01 (days-from-civil, integer math only)
  :if ($mo < 3) do={ :set y ($y - 1) }
  :local era ($y / 400)
  :local yoe ($y - ($era * 400))
  :local mp ($mo - 3)
  :if ($mo < 3) do={ :set mp ($mo + 9) }
  :local doy (((((153 * $mp) + 2) / 5) + $dd) - 1)
  :local doe (((($yoe * 365) + ($yoe / 4)) - ($yoe / 100)) + $doy)
  :local days ((($era * 146097) + $doe) - 719468)
  :set clk ((((((($days * 24) + $hh) * 60) + $mi) * 60) + $ss) - $off)
} on-error={ :set clk 0 }
# b) RouterOS v7: [:timestamp], compiled at run time with :parse so that v6 can still load this script.
#    [:tonum] may return a finer unit -> scaled down. Used only if it agrees with the clock (+-2 days).
:local now $clk
:global tavixTs
:set tavixTs ""
:do {
  :local tsf [:parse ":global tavixTs [:timestamp]"]
  $tsf
  :if ([:typeof $tavixTs] != "str") do={
    :local n [:tonum $tavixTs]
    :if ([:typeof $n] = "num") do={
      :while ($n > 100000000000) do={ :set n ($n / 1000) }
      :if ($clk < 1500000000) do={
        :set now $n
      } else={
        :if ((($n - $clk) > -172800) && (($n - $clk) < 172800)) do={ :set now $n }
      }
    }
  }
} on-error={}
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
        :local c [/ip hotspot user get $i comment]
        :local v [:tonum [:pick $c ([:find $c "ZQV="] + 4) [:len $c]]]
        :if ($v > 0) do={ /ip hotspot user set $i comment=($c . " ZQE=" . ($now + $v)) }
      }
    } on-error={}
  }
  :do {
    :foreach i in=[/ip hotspot user find where comment~"ZQV=[0-9]+\$" uptime>0s] do={
      :do {
        :local c [/ip hotspot user get $i comment]
        :local v [:tonum [:pick $c ([:find $c "ZQV="] + 4) [:len $c]]]
        :if ($v > 0) do={ /ip hotspot user set $i comment=($c . " ZQE=" . ($now + $v)) }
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
        :local un [/ip hotspot user get $i name]
        /ip hotspot user set $i disabled=yes
        :do { /ip hotspot active remove [find where user=$un] } on-error={}
        :do { /ip hotspot cookie remove [find where user=$un] } on-error={}
        :log info ("tavix-validity: expired " . $un)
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
  :local vg "new@vuvazuv.net"
  :local vg2 $vg
  :if ($hasPv > 0) do={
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
    :local d1 ([:pick $sd 0 3] . "-" . [:pick $sd 4 6] . "-" . [:pick $sd 7 11])
    :if ([:pick $sd 4 5] = "-") do={
      :local m ([:tonum ("1" . [:pick $sd 5 7])] - 100)
      :set d1 ([:pick "janfebmaraprmayjunjulaugsepoctnovdec" (($m - 1) * 3) ($m * 3)] . "-" . [:pick $sd 8 10] . "-" . [:pick $sd 0 4])
    }
    :local t1 ([:pick $stt 0 2] . "-" . [:pick $stt 3 5] . "-" . [:pick $stt 6 8])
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
            :local dm "@vuvazuv.net"
            :if ($em != $vg) do={ :set dm [:pick $em [:find $em "@"] [:len $em]] }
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
    :foreach i in=[/ip hotspot user find where disabled=no email~"^[a-z]+-[0-9]+-[0-9]+----[0-9]+-[0-9]+-[0-9]+---"] do={
      :do {
        :local c [/ip hotspot user get $i comment]
        :if ([:typeof [:find $c "ZQE="]] != "num") do={
          :local em [/ip hotspot user get $i email]
          # VuvaZuv stamp "mmm-dd-yyyy----HH-MM-SS---..." -> unix seconds
          :local sp [:find $em "----"]
          :local mo (([:find "janfebmaraprmayjunjulaugsepoctnovdec" [:pick $em 0 3] -1] / 3) + 1)
          :local dd ([:tonum ("1" . [:pick $em 4 6])] - 100)
          :local y [:tonum [:pick $em 7 $sp]]
          :local hh ([:tonum ("1" . [:pick $em ($sp + 4) ($sp + 6)])] - 100)
          :local mi ([:tonum ("1" . [:pick $em ($sp + 7) ($sp + 9)])] - 100)
          :local ss ([:tonum ("1" . [:pick $em ($sp + 10) ($sp + 12)])] - 100)
          :local st 0
          # days since 1970-01-01 (days-from-civil, integer math only)
          :if ($mo < 3) do={ :set y ($y - 1) }
          :local era ($y / 400)
          :local yoe ($y - ($era * 400))
          :local mp ($mo - 3)
          :if ($mo < 3) do={ :set mp ($mo + 9) }
          :local doy (((((153 * $mp) + 2) / 5) + $dd) - 1)
          :local doe (((($yoe * 365) + ($yoe / 4)) - ($yoe / 100)) + $doy)
          :local days ((($era * 146097) + $doe) - 719468)
          :set st ((((((($days * 24) + $hh) * 60) + $mi) * 60) + $ss) - $off)
          # validity minutes: first word of the comment, else the number stored in the stamp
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
          }
          :if (($st < 1500000000) && ($ds != "")) do={
            /ip hotspot user set $i email=($ds . "----" . $ts . [:pick $em ($sp + 12) [:len $em]])
            :log warning ("tavix-validity: first login restamped (router clock was wrong) " . [/ip hotspot user get $i name])
          }
          :if ($mins > 0) do={
            :if (($st > 1500000000) && (($st + ($mins * 60)) <= $now)) do={
              :local un [/ip hotspot user get $i name]
              /ip hotspot user set $i disabled=yes
              :if ($note = "yes") do={ /ip hotspot user set $i comment=($c . " expired " . [/system clock get date]) }
              :do { /ip hotspot active remove [find where user=$un] } on-error={}
              :do { /ip hotspot cookie remove [find where user=$un] } on-error={}
              :log info ("tavix-validity: vuvazuv expired " . $un)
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
          :foreach i in=[/ip hotspot user find where profile=$pn disabled=no email~"^[a-z]+-[0-9]+-[0-9]+----[0-9]+-[0-9]+-[0-9]+---"] do={
            :do {
              :local c [/ip hotspot user get $i comment]
              :if ([:typeof [:find $c "ZQE="]] != "num") do={
                :local em [/ip hotspot user get $i email]
                # VuvaZuv stamp "mmm-dd-yyyy----HH-MM-SS---..." -> unix seconds
                :local sp [:find $em "----"]
                :local mo (([:find "janfebmaraprmayjunjulaugsepoctnovdec" [:pick $em 0 3] -1] / 3) + 1)
                :local dd ([:tonum ("1" . [:pick $em 4 6])] - 100)
                :local y [:tonum [:pick $em 7 $sp]]
                :local hh ([:tonum ("1" . [:pick $em ($sp + 4) ($sp + 6)])] - 100)
                :local mi ([:tonum ("1" . [:pick $em ($sp + 7) ($sp + 9)])] - 100)
                :local ss ([:tonum ("1" . [:pick $em ($sp + 10) ($sp + 12)])] - 100)
                :local st 0
                # days since 1970-01-01 (days-from-civil, integer math only)
                :if ($mo < 3) do={ :set y ($y - 1) }
                :local era ($y / 400)
                :local yoe ($y - ($era * 400))
                :local mp ($mo - 3)
                :if ($mo < 3) do={ :set mp ($mo + 9) }
                :local doy (((((153 * $mp) + 2) / 5) + $dd) - 1)
                :local doe (((($yoe * 365) + ($yoe / 4)) - ($yoe / 100)) + $doy)
                :local days ((($era * 146097) + $doe) - 719468)
                :set st ((((((($days * 24) + $hh) * 60) + $mi) * 60) + $ss) - $off)
                :if (($st < 1500000000) && ($ds != "")) do={
                  /ip hotspot user set $i email=($ds . "----" . $ts . [:pick $em ($sp + 12) [:len $em]])
                  :log warning ("tavix-validity: first login restamped (router clock was wrong) " . [/ip hotspot user get $i name])
                }
                :if (($st > 1500000000) && (($st + $pv) <= $now)) do={
                  :local un [/ip hotspot user get $i name]
                  /ip hotspot user set $i disabled=yes
                  :if ($note = "yes") do={ /ip hotspot user set $i comment=($c . " expired " . [/system clock get date]) }
                  :do { /ip hotspot active remove [find where user=$un] } on-error={}
                  :do { /ip hotspot cookie remove [find where user=$un] } on-error={}
                  :log info ("tavix-validity: vuvazuv expired " . $un)
                }
              }
            } on-error={}
          }
        }
      } on-error={}
    }
  }
}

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
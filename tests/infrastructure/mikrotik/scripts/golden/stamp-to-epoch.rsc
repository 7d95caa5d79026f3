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
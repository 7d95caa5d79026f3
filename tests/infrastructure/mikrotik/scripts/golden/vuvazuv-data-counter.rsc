# VuvaZuv data counter - Tavix Pro r3
# Every minute: a started card whose downloads and uploads reach its limit-bytes-total
# (less 5 MB) is disconnected and disabled ("fisnihed giga").
:foreach i in=[/ip hotspot user find where email~"@vuvazuv.net" email!="new@vuvazuv.net" !dynamic !disabled] do={
  :do {
    :local nom [/ip hotspot user get $i name]
    :local lim ([/ip hotspot user get $i limit-bytes-total] / 1048576)
    :local dl ([/ip hotspot user get $i bytes-out] / 1048576)
    :local ul ([/ip hotspot user get $i bytes-in] / 1048576)
    :if (($lim > 0) && ((($dl + $ul) + 5) >= $lim)) do={
      :local when ([/system clock get date] . [:totime [/system clock get time]])
      :do { /ip hotspot cookie remove [find user=$nom] } on-error={}
      :do { /ip hotspot active remove [find user=$nom] } on-error={}
      /ip hotspot user set $i disabled=yes comment=($when . "  fisnihed giga")
    }
  } on-error={}
}
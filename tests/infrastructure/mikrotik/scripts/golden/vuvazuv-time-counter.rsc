# VuvaZuv time counter - Tavix Pro r3
# Every minute: the comment minutes of each started card go down by one; at 0, or when its
# limit-uptime is used up, the card is disconnected and disabled ("fisnihed time").
:foreach i in=[/ip hotspot user find where email~"@" email~"vuvazuv.net" email!="new@vuvazuv.net" !dynamic !disabled] do={
  :do {
    :local nom [/ip hotspot user get $i name]
    :local content [/ip hotspot user get $i comment]
    :local when ([/system clock get date] . [:totime [/system clock get time]])
    :if ($content~"fisnihed") do={
      :do { /ip hotspot cookie remove [find user=$nom] } on-error={}
      :do { /ip hotspot active remove [find user=$nom] } on-error={}
      /ip hotspot user set $i disabled=yes
    }
    :local full false
    :do {
      :local lu [/ip hotspot user get $i limit-uptime]
      :if ([:typeof $lu] = "time") do={
        :if ($lu > 0s) do={
          :if ([/ip hotspot user get $i uptime] >= $lu) do={ :set full true }
        }
      }
    } on-error={}
    :if ($full && !($content~"fisnihed")) do={
      :do { /ip hotspot cookie remove [find user=$nom] } on-error={}
      :do { /ip hotspot active remove [find user=$nom] } on-error={}
      /ip hotspot user set $i disabled=yes comment=($when . "  fisnihed time")
      :set content ""
    }
    :local sp [:find $content " "]
    :if ([:typeof $sp] = "num") do={ :set content [:pick $content 0 $sp] }
    :if (([:len $content] > 0) && ($content~"^[0-9]+\$")) do={
      :local left [:tonum $content]
      :if ($left > 0) do={
        :set left ($left - 1)
        /ip hotspot user set $i comment=$left
      }
      :if ($left <= 0) do={
        :do { /ip hotspot cookie remove [find user=$nom] } on-error={}
        :do { /ip hotspot active remove [find user=$nom] } on-error={}
        /ip hotspot user set $i disabled=yes comment=($when . "  fisnihed time")
      }
    }
  } on-error={}
}
# Tavix Pro - MikroTik hotspot users
# batch=B20261215-001 cards=250 profile=1h
# date=2026-12-15 21:30 time-mode=usage (limit-uptime)
# limit-uptime=1h
# limit-bytes-total=1073741824
# VuvaZuv compatible: comment = validity minutes, email = virgin marker (stamped at first login)
# part 3/3 - cards 201-250
# Paste in Winbox > New Terminal, or upload this file and run: /import file=<name>.rsc

/ip hotspot user add name=u100201 password=p201 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100202 password=p202 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100203 password=p203 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100204 password=p204 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100205 password=p205 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100206 password=p206 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100207 password=p207 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100208 password=p208 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100209 password=p209 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100210 password=p210 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100211 password=p211 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100212 password=p212 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100213 password=p213 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100214 password=p214 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100215 password=p215 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100216 password=p216 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100217 password=p217 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100218 password=p218 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100219 password=p219 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100220 password=p220 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100221 password=p221 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100222 password=p222 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100223 password=p223 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100224 password=p224 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100225 password=p225 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100226 password=p226 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100227 password=p227 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100228 password=p228 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100229 password=p229 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100230 password=p230 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100231 password=p231 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100232 password=p232 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100233 password=p233 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100234 password=p234 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100235 password=p235 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100236 password=p236 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100237 password=p237 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100238 password=p238 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100239 password=p239 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100240 password=p240 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100241 password=p241 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100242 password=p242 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100243 password=p243 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100244 password=p244 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100245 password=p245 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100246 password=p246 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100247 password=p247 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100248 password=p248 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100249 password=p249 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net
/ip hotspot user add name=u100250 password=p250 profile=1h limit-uptime=1h limit-bytes-total=1073741824 comment=40000 email=new@vuvazuv.net

# Drives routersim with librouteros, a published RouterOS API client, and prints what it saw.
import ssl
import sys

from librouteros import connect
from librouteros.login import plain, token
from librouteros.query import Key

host = '127.0.0.1'
port, tls_port, legacy_port = (int(p) for p in sys.argv[1:4])

api = connect(host=host, port=port, username='admin', password='secret', login_method=plain)
print('identity', list(api('/system/identity/print'))[0]['name'])
users = api.path('ip', 'hotspot', 'user')
users.add(name='added-1', password='p1', profile='default', comment='ZQV=3600')
name = Key('name')
print('users', ','.join(sorted(row['name'] for row in users)))
print('query', ','.join(row['name'] for row in users.select(name).where(name.In('seeded-1', 'added-1'))))
print('comment', [row for row in users if row['name'] == 'added-1'][0]['comment'])
try:
    users.add(name='added-1', password='x')
    print('duplicate accepted')
except Exception as error:
    print('duplicate refused', type(error).__name__)
api.close()

try:
    connect(host=host, port=port, username='admin', password='wrong', login_method=plain)
    print('wrong password accepted')
except Exception as error:
    print('wrong password refused', type(error).__name__)

context = ssl.create_default_context()
context.check_hostname = False
context.verify_mode = ssl.CERT_NONE
secure = connect(host=host, port=tls_port, username='admin', password='secret', login_method=plain,
                 ssl_wrapper=context.wrap_socket)
print('tls identity', list(secure('/system/identity/print'))[0]['name'])
secure.close()

legacy = connect(host=host, port=legacy_port, username='admin', password='secret', login_method=token)
print('legacy users', len(list(legacy.path('ip', 'hotspot', 'user'))))
legacy.close()

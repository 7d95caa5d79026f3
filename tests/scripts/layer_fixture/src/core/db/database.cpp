#include "core/db/database.h"

#include "host/api/host_api.h"
#include "infrastructure/mikrotik/client.h"

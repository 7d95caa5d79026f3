#include "host/api/host_api.h"
#include "app/application.h"

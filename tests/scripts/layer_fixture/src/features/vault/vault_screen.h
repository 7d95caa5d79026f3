#pragma once

// The vault's own screen controller.

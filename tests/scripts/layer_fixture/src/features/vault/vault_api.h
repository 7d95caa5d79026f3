#pragma once

// Public face: what the print studio opens in the vault.

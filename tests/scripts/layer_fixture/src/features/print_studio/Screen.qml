import QtQuick
import Tavix.Vault
import Tavix.Home

Item { }

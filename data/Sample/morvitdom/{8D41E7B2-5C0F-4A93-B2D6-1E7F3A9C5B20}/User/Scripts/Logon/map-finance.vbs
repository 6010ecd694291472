Set net = CreateObject("WScript.Network")
net.MapNetworkDrive "F:", "\\fs01.morvitdom.test\Finance$"

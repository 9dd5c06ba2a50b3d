// Inside the namespace of two-devices.sh: the module, with no address set,
// asks the LAN (255.255.255.255, port 7000) until both simulators have
// answered (at most ten requests), then prints the devices it found and the
// device choices its settings offer, and what a module set to the first one
// found reads from it, as JSON.

import { FakeCompanion, waitFor } from './companion-host.mjs'

const host = new FakeCompanion()
await host.start({ host: '', port: 7000, discovery_address: '255.255.255.255' })
try {
	for (let i = 0; i < 10 && host.instance.foundDevices.length < 2; i++) await host.instance.discoverDevices()
	const found = host.instance.foundDevices
	const choices = host.instance.getConfigFields().find((f) => f.id === 'device').choices
	const picked = new FakeCompanion()
	await picked.start({ device: found[0].address, port: 7000, local_port: 0, poll_ms: 250 })
	await waitFor(() => picked.variables.get('device_name'), 3000, 'the picked device answers').catch(() => undefined)
	const name = picked.variables.get('device_name')
	await picked.stop()
	process.stdout.write(JSON.stringify({ found, choices, picked: { address: found[0].address, name }, logs: host.logs }))
} finally {
	await host.stop()
}

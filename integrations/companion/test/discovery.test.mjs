// Discovery: which frames count as answers and the name each carries (a
// table of cases); the simulator found on loopback; and, in a private network
// namespace, two simulators answering a broadcast with different names, both
// offered in the settings, and the one picked read. The namespace case needs
// unshare -rn and ip (iproute2); it is skipped where they are missing.

import assert from 'node:assert/strict'
import { execFile, execFileSync } from 'node:child_process'
import { dirname, join } from 'node:path'
import { describe, test } from 'node:test'
import { fileURLToPath } from 'node:url'
import { promisify } from 'node:util'
import { answerName, discover } from '../dist/device/discovery.js'
import { buildFrame } from '../dist/protocol/frame.js'
import { startSim, stopSim } from './support/sim.mjs'

const here = dirname(fileURLToPath(import.meta.url))
const simPath = process.env.LV4420_SIM
const latin1 = (text) => [...Buffer.from(text, 'latin1')]
const answer = (text, address1 = 0xa1) => buildFrame(0xff, [0, ...latin1(text)], { address1 })

test('discovery answers: the name up to the first dash, at least two dashes, the device address bytes', () => {
	for (const [what, frame, name] of [
		['name and free text', answer('ABC-x-y'), 'ABC'],
		['a dash at byte 18', answer('-x-y'), ''],
		['one dash only', answer('ABC-x'), null],
		['the request address bytes', answer('ABC-x-y', 0x81), null],
		['a name cut at 22 bytes', answer(`${'N'.repeat(30)}-x-y`), 'N'.repeat(22)],
		// A frame of 45 bytes has a dash (0x2d) in its length field: its name is empty.
		['length 45', answer(`${'A'.repeat(20)}-x-y`), ''],
	])
		assert.equal(answerName(frame), name, what)
})

describe('discovery on loopback', { skip: !simPath && 'needs LV4420_SIM' }, () => {
	test('the simulator answers with its name; a silent port gives an empty list', async () => {
		const sim = await startSim(simPath, 0, ['--name', 'LOOP SIM'])
		try {
			assert.deepEqual(await discover('127.0.0.1', sim.port, 300), [{ name: 'LOOP SIM', address: '127.0.0.1' }])
		} finally {
			await stopSim(sim)
		}
		assert.deepEqual(await discover('127.0.0.1', sim.port, 100), [])
	})
})

function namespacesWork() {
	try {
		execFileSync('unshare', ['-rn', 'ip', 'link', 'show', 'lo'], { stdio: 'ignore' })
		return true
	} catch {
		return false
	}
}

const skipNetns = !simPath
	? 'needs LV4420_SIM'
	: !namespacesWork()
		? 'no private network namespace (unshare -rn, ip)'
		: false

test(
	'two devices on a private LAN: both listed by name in the settings, the picked one read',
	{ skip: skipNetns },
	async () => {
		const { stdout } = await promisify(execFile)(
			'unshare',
			[
				'-rn',
				'sh',
				join(here, 'support/two-devices.sh'),
				simPath,
				'STUDIO A',
				'STUDIO B',
				process.execPath,
				join(here, 'support/discover-probe.mjs'),
			],
			{ encoding: 'utf8', timeout: 60000 },
		)
		const { found, choices, picked } = JSON.parse(stdout)
		const byAddress = (list) => [...list].sort((a, b) => String(a.address ?? a.id).localeCompare(b.address ?? b.id))
		assert.deepEqual(byAddress(found), [
			{ name: 'STUDIO A', address: '10.47.0.2' },
			{ name: 'STUDIO B', address: '10.47.0.3' },
		])
		assert.deepEqual(byAddress(choices), [
			{ id: '10.47.0.2', label: 'STUDIO A · 10.47.0.2' },
			{ id: '10.47.0.3', label: 'STUDIO B · 10.47.0.3' },
			{ id: 'manual', label: 'Address typed below' },
		])
		assert.equal(picked.name, picked.address === '10.47.0.2' ? 'STUDIO A' : 'STUDIO B')
	},
)

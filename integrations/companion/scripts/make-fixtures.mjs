#!/usr/bin/env node
// make-fixtures.mjs LV4420-SIM LV4420CTL: captures read-all replies of the
// simulator in several states (test/fixtures/status-NAME.bin, the frame as it
// arrives) beside the controller's view of the same state
// (test/fixtures/status-NAME.json, `lv4420ctl status`). The status test
// decodes each frame and compares it field by field with the JSON.

import { createSocket } from 'node:dgram'
import { writeFileSync } from 'node:fs'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { ctl, startSim, stopSim } from '../test/support/sim.mjs'
import { ensureBuilt } from './build-once.mjs'

const root = join(dirname(fileURLToPath(import.meta.url)), '..')
const [simPath, ctlPath] = [process.argv[2] ?? process.env.LV4420_SIM, process.argv[3] ?? process.env.LV4420CTL]
if (!simPath || !ctlPath) {
	process.stderr.write('usage: make-fixtures.mjs LV4420-SIM LV4420CTL\n')
	process.exit(2)
}
await ensureBuilt()
const { readAll } = await import('../dist/protocol/encoders.js')

// The states captured: the commands that lead from the factory state to each.
const STATES = {
	factory: [],
	studio: [
		['layout', '93'],
		['route', '7', '1'],
		['route', '12', '16'],
		['umd', '3', 'off'],
		['umd-text', '1', 'Zé日本'],
		['umd-text', '2', 'A😀'],
		['umd-text', '16', '12345678'],
		['meter', '5', 'off'],
		['channel', '2', '7'],
		['audio-source', '9'],
		['color', 'umd-text', '4', 'Red'],
		['color', 'umd-background', '5', 'HalfTrans'],
		['color', 'format-text', '6', 'Cyan'],
		['color', 'format-background', '7', 'Trans'],
		['color', 'timecode-text', '8', 'LightYellow'],
		['color', 'timecode-background', '9', 'Gray'],
		['border', 'on'],
		['alarm', 'off'],
		['format-status', 'off'],
		['timecode', 'off'],
		['output-format', '720p50'],
		['work-mode', 'switcher'],
		['switch', '5', '1'],
		['switch', '16', '16'],
		['name', 'Régie 2 – 演播室'],
		['ip', 'dhcp'],
		['lock', 'on'],
	],
	dark: [
		['load-default'],
		['umd-all', 'off'],
		['meter-all', 'off'],
		// Switched on under a master that is off: on, but not shown.
		['umd', '3', 'on'],
		['meter', '5', 'on'],
		['layout', '5'],
		['output-format', '1080i50'],
		['name', ''],
	],
}

async function capture(port) {
	const socket = createSocket('udp4')
	await new Promise((r) => socket.bind(0, '127.0.0.1', r))
	try {
		return await new Promise((resolve, reject) => {
			const timer = setTimeout(() => reject(new Error('no status reply')), 3000)
			socket.once('message', (msg) => {
				clearTimeout(timer)
				resolve(msg)
			})
			socket.send(readAll(), port, '127.0.0.1')
		})
	} finally {
		socket.close()
	}
}

const sim = await startSim(resolve(simPath))
try {
	for (const [name, commands] of Object.entries(STATES)) {
		for (const words of commands) await ctl(resolve(ctlPath), sim.port, ...words)
		writeFileSync(join(root, 'test/fixtures', `status-${name}.bin`), await capture(sim.port))
		writeFileSync(join(root, 'test/fixtures', `status-${name}.json`), await ctl(resolve(ctlPath), sim.port, 'status'))
	}
} finally {
	await stopSim(sim)
}
process.stdout.write(`wrote ${Object.keys(STATES).length} status fixtures to test/fixtures/\n`)

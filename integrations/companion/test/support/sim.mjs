// Starting and stopping the device simulator (lv4420-sim) on 127.0.0.1 for
// the tests and the fixture script; waits are bounded.

import { spawn } from 'node:child_process'
import { execFile } from 'node:child_process'
import { promisify } from 'node:util'

const run = promisify(execFile)

/** Starts lv4420-sim on 127.0.0.1 (port 0: a free one); resolves once it listens. */
export async function startSim(simPath, port = 0, extraArgs = []) {
	const child = spawn(simPath, ['--bind', '127.0.0.1', '--port', String(port), ...extraArgs], {
		stdio: ['ignore', 'pipe', 'pipe'],
	})
	let output = ''
	const listening = await new Promise((resolve, reject) => {
		const timer = setTimeout(() => reject(new Error(`lv4420-sim did not start: ${output}`)), 10000)
		const look = (chunk) => {
			output += chunk
			const m = /listening on 127\.0\.0\.1:(\d+)/.exec(output)
			if (m) {
				clearTimeout(timer)
				resolve(Number(m[1]))
			}
		}
		child.stdout.on('data', look)
		child.stderr.on('data', look)
		child.once('exit', (code) => {
			clearTimeout(timer)
			reject(new Error(`lv4420-sim exited with ${code}: ${output}`))
		})
	})
	child.stdout.removeAllListeners('data')
	child.stderr.removeAllListeners('data')
	child.removeAllListeners('exit')
	child.stdout.resume()
	child.stderr.resume()
	return { child, port: listening }
}

/** Stops a simulator with `signal` (SIGKILL: as if the device were unplugged) and waits for its end. */
export async function stopSim(sim, signal = 'SIGTERM') {
	if (sim.child.exitCode !== null || sim.child.signalCode !== null) return
	const ended = new Promise((resolve) => sim.child.once('exit', resolve))
	sim.child.kill(signal)
	await ended
}

/** Runs the controller against the simulator; resolves with its stdout (rejects on a non-zero exit). */
export async function ctl(ctlPath, port, ...words) {
	const { stdout } = await run(
		ctlPath,
		['--device', '127.0.0.1', '--port', String(port), '--local-port', '0', '--', ...words],
		{
			encoding: 'utf8',
		},
	)
	return stdout
}

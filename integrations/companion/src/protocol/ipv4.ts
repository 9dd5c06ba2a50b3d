// IPv4 addresses as a person types them: four decimal numbers 0-255 joined by
// dots, nothing else; a leading zero is decimal, never octal.

export const IPV4_FORM = 'a.b.c.d with numbers 0-255'

/** The address as a 32-bit number (first octet highest), or null. */
export function parseIpv4(text: string): number | null {
	const parts = text.split('.')
	if (parts.length !== 4) return null
	let value = 0
	for (const part of parts) {
		if (!/^[0-9]{1,3}$/.test(part)) return null
		const octet = Number(part)
		if (octet > 255) return null
		value = value * 256 + octet
	}
	return value
}

/** Why static IP settings cannot work, or '' when they can. */
export function staticIpProblem(address: number, mask: number, gateway: number): string {
	const u = (x: number): number => x >>> 0
	if (address === 0) return 'The IP address 0.0.0.0 is not a host address.'
	if (address === 0xffffffff) return 'The IP address 255.255.255.255 is not a host address.'
	if (u(address) >>> 28 === 0xe) return 'The IP address is a multicast address.'
	if (u(address) >>> 24 === 127) return 'The IP address is a loopback address.'
	const hostBits = u(~mask)
	if (mask === 0 || u(hostBits & u(hostBits + 1)) !== 0)
		return 'The subnet mask must be ones followed by zeros, such as 255.255.255.0.'
	if (hostBits > 1 && (u(address & hostBits) === 0 || u(address & hostBits) === hostBits))
		return 'The IP address is the network or broadcast address of its subnet.'
	if (u(gateway & mask) !== u(address & mask)) return 'The gateway is not in the subnet of the IP address.'
	if (gateway === address) return "The gateway is the device's own address."
	if (hostBits > 1 && (u(gateway & hostBits) === 0 || u(gateway & hostBits) === hostBits))
		return 'The gateway is the network or broadcast address of the subnet.'
	return ''
}

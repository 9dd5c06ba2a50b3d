// The device connection against the real simulator and a fake device: what
// it wants, what it knows, what it sends again, and whose replies it takes.
